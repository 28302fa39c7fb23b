// Inside the Qt backend: the local time of day. Not installed; the tests
// reach it.
#pragma once

#include <chrono>

namespace mouseover::platform::qt {

// Local midnight moves only when the offset from UTC changes, which it does
// on the hour, so the calendar is asked once an hour rather than on each of
// the many reads of a wait.
class LocalClock {
public:
    double SecondsSinceMidnight(std::chrono::system_clock::time_point now);

private:
    std::chrono::system_clock::time_point hourStart_;
    std::chrono::system_clock::time_point midnight_;
};

}  // namespace mouseover::platform::qt
