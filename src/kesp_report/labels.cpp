#include "kesp_report/labels.h"

#include <algorithm>
#include <cmath>

namespace kesp {

double textWidth(std::string_view text, double fontSize) {
    double ems = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= '0' && c <= '9') {
            ems += 0.636;
        } else if (c == '.' || c == ',' || c == ' ') {
            ems += 0.318;
        } else if (c == '-') {
            ems += 0.361;
        } else if (c >= 0x80) {
            // A character of several bytes (the minus sign): counted once, as wide as an M.
            while (i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) ++i;
            ems += 0.863;
        } else {
            ems += 0.7;
        }
    }
    return ems * fontSize;
}

LabelPlacer::LabelPlacer(Box area)
    : area_(area),
      columns_(static_cast<std::size_t>(std::max(1.0, std::ceil((area.right - area.left) / kColumn))) + 1),
      lastColumn_(static_cast<double>(columns_.size() - 1)) {
    for (std::vector<Box>& column : columns_) column.reserve(8);
}

void LabelPlacer::reset() {
    for (std::vector<Box>& column : columns_) column.clear();
}

std::size_t LabelPlacer::columnOf(double x) const {
    return static_cast<std::size_t>(std::clamp((x - area_.left) / kColumn, 0.0, lastColumn_));
}

void LabelPlacer::reserve(const Box& box) {
    const std::size_t last = columnOf(box.right);
    for (std::size_t c = columnOf(box.left); c <= last; ++c) columns_[c].push_back(box);
}

bool LabelPlacer::free(const Box& box) const {
    // Each column's few boxes all tried, without a branch for each: whether a box
    // is in the way is not foreseeable.
    bool taken = false;
    const std::size_t last = columnOf(box.right);
    for (std::size_t c = columnOf(box.left); c <= last && !taken; ++c)
        for (const Box& other : columns_[c]) taken |= box.overlaps(other);
    return !taken;
}

std::array<LabelSpot, 10> labelSpots(double x, double y, double width, double height) {
    // Above right, above left, below right, below left, then higher and lower; the
    // nearest as near as a label's air lets it be to its own point's box.
    constexpr double kGap = POINT_REACH + std::max(LABEL_AIR_X, LABEL_AIR_Y);
    return {{
        {x + kGap, y - kGap - height},
        {x - kGap - width, y - kGap - height},
        {x + kGap, y + kGap},
        {x - kGap - width, y + kGap},
        {x - width / 2, y - 2 * kGap - 2 * height},
        {x - width / 2, y + 2 * kGap + height},
        {x + kGap, y - 2 * kGap - 2 * height},
        {x - kGap - width, y - 2 * kGap - 2 * height},
        {x - width / 2, y - 3 * kGap - 3 * height},
        {x - width / 2, y + 3 * kGap + 2 * height},
    }};
}

std::optional<Box> LabelPlacer::place(double x, double y, double width, double height) {
    for (const auto& [left, top] : labelSpots(x, y, width, height)) {
        const Box box{left, top, left + width, top + height};
        if (!box.inside(area_) || !free(withAir(box))) continue;
        reserve(box);
        return box;
    }
    return std::nullopt;
}

}  // namespace kesp
