#pragma once
// A settings file of its own in a fresh temporary folder for one test: the saver reads and writes it
// as the user's, and both go when the test ends.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/os/registry.h"

namespace vm::test {

class SettingsFolder {
public:
    // False when the folder cannot be made; the settings then stay in memory.
    bool open() {
        std::string folder = (std::filesystem::temp_directory_path() / "vm-settings-XXXXXX").string();
        if (!::mkdtemp(folder.data())) return false;
        dir_ = folder;
        file_ = (dir_ / "registry.ini").string();
        os::useRegistryFile(file_);
        return true;
    }
    ~SettingsFolder() {
        os::useInMemoryRegistry();
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }

    const std::filesystem::path& dir() const { return dir_; }
    const std::string& file() const { return file_; }
    std::string text() const {
        std::ifstream in(file_);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    std::filesystem::path dir_;
    std::string file_;
};

}  // namespace vm::test
