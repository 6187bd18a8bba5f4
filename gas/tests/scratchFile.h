// Named files in the test scratch folder. The process id is part of each name, since ctest runs
// the cases of one program side by side; every file named here is removed when the program ends.
#pragma once

#include <cstdio>
#include <fstream>
#include <set>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

inline std::string scratchPath(const std::string& name)
{
    static struct Files {
        std::set<std::string> paths;
        ~Files()
        {
            for (const std::string& p : paths)
                std::remove(p.c_str());
        }
    } files;
    const std::string path = ::testing::TempDir() + std::to_string(getpid()) + "_" + name;
    files.paths.insert(path);
    return path;
}

inline std::string writeScratch(const std::string& name, const std::string& text)
{
    const std::string path = scratchPath(name);
    std::ofstream(path) << text;
    return path;
}
