#include "experiment/point_temperatures.h"

#include "text/fields.h"

namespace vtcollect {

std::string three_char_temperature(float t) { return integer(t_whole(t), 3); }

std::string short_temperature(float t) {
  // NaN compares false and so takes the three-character form.
  return integer(t_whole(t), t < 100.0f ? 2 : 3);
}

std::optional<shared_name> first_shared_name(const kappa_ccd_module& m) {
  std::optional<shared_name> shared;
  std::int32_t number = 0;
  float before = 0;
  for_each_point(m, [&](float t) {
    ++number;
    if (!shared && number > 1 && t_whole(t) == t_whole(before)) {
      shared = shared_name{number - 1, before, t};
    }
    before = t;
  });
  return shared;
}

}  // namespace vtcollect
