/*
 * Makes a uniquely named folder on construction and removes its whole tree on destruction.
 */
#include "desktops/own_folder.h"

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>

namespace mouseover::desktops {

OwnFolder::OwnFolder(const std::string& prefix)
    : path_((std::filesystem::temp_directory_path() / prefix).string() + "-XXXXXX")
{
    // mkdtemp fills in the X's within path_ itself.
    if (mkdtemp(path_.data()) == nullptr) throw std::runtime_error("cannot make " + path_);
}

OwnFolder::~OwnFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace mouseover::desktops
