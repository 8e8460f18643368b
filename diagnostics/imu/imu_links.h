// What the IMU area's RHU exchange needs of the rest: a clock that spaces consecutive
// exchanges with the unit and sleeps between tries. The program's steady clock serves
// by default; tests plug one that only counts.
#pragma once

#include <cstdint>

namespace vz {

class rhu_pacing_link {
 public:
  virtual ~rhu_pacing_link() = default;
  virtual double now_seconds() = 0;
  virtual void sleep_ms(int32_t ms) = 0;
};

class steady_rhu_pacing : public rhu_pacing_link {
 public:
  double now_seconds() override;
  void sleep_ms(int32_t ms) override;
};

rhu_pacing_link*& rhu_pacing();

}  // namespace vz
