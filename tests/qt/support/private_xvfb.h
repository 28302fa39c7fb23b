// An X server of the test's own, so that tests never move the pointer of the
// desktop they run on and never share one with a test running beside them.
#pragma once

#include <sys/types.h>

#include <string>

namespace qt_testing {

class PrivateXvfb {
public:
    // Starts Xvfb on a display number that the server picks itself.
    PrivateXvfb();
    ~PrivateXvfb();

    PrivateXvfb(const PrivateXvfb&) = delete;
    PrivateXvfb& operator=(const PrivateXvfb&) = delete;

    const std::string& display() const { return display_; }
    // Ends the server now, as a crash of the X server would.
    void Kill();

private:
    pid_t pid_ = -1;
    std::string display_;
};

// Points this process at a private Xvfb, and at a runtime directory of its
// own, for as long as it lives.
class PrivateDisplay {
public:
    PrivateDisplay();
    ~PrivateDisplay();

    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

private:
    PrivateXvfb xvfb_;
    std::string runtimeDir_;
};

}  // namespace qt_testing
