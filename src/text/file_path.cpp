/*
 * Turns name strings into filesystem paths and back, with a UTF-8 check that decides, on Windows
 * alone, how a name's bytes are read.
 */
#include "text/file_path.h"

namespace kesp {

bool isUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // The length of the sequence and the range of its second byte, which rules
        // out the overlong forms, the surrogates and what lies beyond U+10FFFF.
        std::size_t length = 0;
        unsigned char low = 0x80, high = 0xBF;
        // 0x80 to 0xBF only continue a sequence, and 0xC0 and 0xC1 could only begin overlong forms
        // of ASCII, so as lead bytes they are refused.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            // E0 80 80 would spell U+0000 in three bytes; from A0 on, the sequence starts at
            // U+0800.
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        // Checked before the loop, so a sequence cut off by the end of the text fails without a
        // read beyond it.
        if (text.size() - i < length) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) return false;
        }
        i += length;
    }
    return true;
}

std::filesystem::path filePath(std::string_view name) {
#ifdef _WIN32
    if (isUtf8(name)) return std::filesystem::path(std::u8string(name.begin(), name.end()));
#endif
    return std::filesystem::path(name);
}

std::string nameOf(const std::filesystem::path& path) {
#ifdef _WIN32
    const std::u8string name = path.u8string();
    return std::string(name.begin(), name.end());
#else
    return path.string();
#endif
}

}  // namespace kesp
