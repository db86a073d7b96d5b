/*
 * Derives the analog channel count from the model line of a text file, with two as the answer when
 * file, label or line end is absent.
 */
#include "ui/shell/IdentityFile.h"

#include "platform/fs/FileSystem.h"

int AnalogChannelsFromIdentityFile()
{
    // Only the first 8191 bytes are looked at.
    auto text = platform::fs::ReadFile(L"\\Flash\\UsrCfg0.txt", 8191);
    if (!text) return 2;
    std::string s = text->substr(0, text->find('\0'));
    auto model = s.find("Model:");
    if (model == std::string::npos) return 2;
    auto cr = s.find('\r', model);
    if (cr == std::string::npos) return 2;
    return s.substr(model, cr - model).find("19") != std::string::npos ? 1 : 2;
}
