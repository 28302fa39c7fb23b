// A folder of a desktop's or a test's own under the temporary folder: a
// runtime folder, a home, a place for logs. Removed with all it holds.
#pragma once

#include <string>

namespace mouseover::desktops {

class OwnFolder {
public:
    // Named PREFIX-XXXXXX, made anew.
    explicit OwnFolder(const std::string& prefix);
    ~OwnFolder();

    OwnFolder(const OwnFolder&) = delete;
    OwnFolder& operator=(const OwnFolder&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace mouseover::desktops
