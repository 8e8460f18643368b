// Bringing solved clusters into one map: turning a cluster about a point, reflecting it
// across a line, the merges where two clusters meet and the heading measurements taken
// there, and where a beacon dragged on the map while the build runs belongs. The list and
// cluster operations themselves are members of tabm_beacons_clusters (abm_clusters.h); the
// plain arithmetic they share is here. Plain C++, GUI thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "base/util/vector_3d.h"


namespace vz {

// A rotation measurement above this (degrees) counts as large.
constexpr float kAbmLargeRotation = 5;
// Measurements a merge needs before its angle is ready.
constexpr size_t kAbmRotationSamplesReady = 5;
// Items closer than this (metres) to their target do not glide.
constexpr double kAbmGlideThreshold = 0.1;
// Glide of a reflected cluster, and of a rotation under 60 degrees (seconds).
constexpr double kAbmGlideSeconds = 2.5;
// The mirror check's due state gives the operator this long (seconds).
constexpr double kAbmMirrorDueSeconds = 3.5;
// Radius a single-beacon cluster is given when the dragged beacon came from no cluster.
constexpr float kAbmLoneBeaconRadius = 3;
constexpr int32_t kAbmNoticeGreen = 0x008000;
constexpr int32_t kAbmNoticeBlue = 0xFF0000;

// The mean of angles (degrees) that one or two stray values do not tilt: the unit vectors
// nearest the plain mean direction decide. Answer in -180 .. 180.
float robust_mean_angle(const std::vector<float>& degrees);

// How long the beacons of a cluster turned by the angle glide (seconds): 2.5 s up to 60
// degrees, then 2.5 s per 60 degrees, at most 7.5 s.
double rotation_glide_seconds(float degrees);

// Turning by degrees about the centre, in the devices' single precision; z stays.
class abm_rotation {
 public:
  abm_rotation(const tvector_3d& centre, float degrees);
  tvector_3d operator()(const tvector_3d& p) const;

 private:
  double cx_, cy_;
  float cos_, sin_;
};

// Reflection across the line through p1 and p2; z stays. A line of two equal points leaves
// every point where it is.
class abm_reflection {
 public:
  abm_reflection(const tvector_3d& p1, const tvector_3d& p2);
  tvector_3d operator()(const tvector_3d& p) const;

 private:
  double a_, b_, c_;
};

// The map's beacon drag hands the drop point to the assistant while the build runs.
void auto_map_build_set_beacon_position(int32_t address, double x, double y);

}  // namespace vz
