#pragma once
// The files the program is installed with, read from the repository's data folder.
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace testsupport
{
// A file below data/ (for instance "Flash/XMLFile1.xml"); throws when it cannot be read.
inline std::string ShippedFile(const std::string& relative)
{
    const std::string path = std::string(ZE_SOURCE_DIR) + "/data/" + relative;
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The screen description the program ships.
inline std::string ShippedScreens()
{
    return ShippedFile("Flash/XMLFile1.xml");
}
} // namespace testsupport
