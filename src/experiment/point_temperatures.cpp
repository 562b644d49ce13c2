#include "experiment/point_temperatures.h"

#include "text/fields.h"

namespace vtcollect {

std::string three_char_temperature(float t) { return integer(t_whole(t), 3); }

std::string short_temperature(float t) {
  // NaN compares false and so takes the three-character form.
  return integer(t_whole(t), t < 100.0f ? 2 : 3);
}

}  // namespace vtcollect
