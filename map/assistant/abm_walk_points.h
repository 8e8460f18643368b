// Walk guidance: the cloud of points that shows the operator where to walk around a cluster,
// on the cluster's own side of the line through its first two solved beacons, thinning out
// towards that line and spilling a little past the cluster's extent. The cloud and its marks
// are members of tabm_beacons_cluster (abm_clusters.h); the draws are here. Plain C++, GUI
// thread only.
#pragma once

#include <cstdint>

namespace vz {

// Map step of the verification walk, in which crossed points drop out.
constexpr int32_t kAbmVerificationStep = 15;
// Marks closer than this (metres) count as the same place.
constexpr float kAbmMarkSameSpot = 0.1f;
// A cluster's cloud holds at most this many points; a denser ask gives none.
constexpr int64_t kAbmWalkPointsMax = 200000;

// A draw over [-e·W, W + e·W): two thirds uniform inside [0, W), a sixth in each quarter-sine
// tail outside it (edge fraction e = 0.5). Uses the program's pseudo-random source.
double walk_spread(double w, double edge = 0.5);

}  // namespace vz
