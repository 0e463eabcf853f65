// Labels of a figure placed so that none covers another: each tries a few spots
// around its point and takes the first that stays in the plot and clear of the
// labels placed before it, or is left out (its value stays in the tooltip).
#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace kesp {

struct Box {
    double left, top, right, bottom;
    // Without a branch for each side: a label is tried against every box near it,
    // and which sides keep them apart is not foreseeable.
    bool overlaps(const Box& other) const {
        return (left < other.right) & (other.left < right) & (top < other.bottom) & (other.top < bottom);
    }
    bool inside(const Box& area) const {
        return left >= area.left && right <= area.right && top >= area.top && bottom <= area.bottom;
    }
};

// The width of a text set in DejaVu Sans, the page's first font, at `fontSize`
// pixels, from its advance widths (digits 0.636 em, a point 0.318 em): the widest
// of the page's fonts, so the estimate holds for the others too.
double textWidth(std::string_view text, double fontSize);

// The spots a label of `width` by `height` tries near the point (x, y), in the
// order tried: the top left corners of its box.
struct LabelSpot {
    double left, top;
};
std::array<LabelSpot, 10> labelSpots(double x, double y, double width, double height);

// The air that must stay clear around a label's box, so that two labels never
// touch once rounded to the pixels' tenths.
inline constexpr double LABEL_AIR_X = 1, LABEL_AIR_Y = 0.5;
inline Box withAir(const Box& box) {
    return {box.left - LABEL_AIR_X, box.top - LABEL_AIR_Y, box.right + LABEL_AIR_X, box.bottom + LABEL_AIR_Y};
}

// The box a point of the method keeps clear of labels: its mark, 5 pixels across.
inline constexpr double POINT_REACH = 2.5;
inline Box pointBox(double x, double y) { return {x - POINT_REACH, y - POINT_REACH, x + POINT_REACH, y + POINT_REACH}; }

class LabelPlacer {
public:
    explicit LabelPlacer(Box area);
    // Where a label of `width` by `height` pixels goes near the point (x, y): the
    // box it takes, or nothing when every spot is taken or leaves the area. Text
    // drawn with its baseline at box.top + ascent fills the box.
    std::optional<Box> place(double x, double y, double width, double height);
    // A box that labels must keep clear of (a point, another text).
    void reserve(const Box& box);
    // Every box forgotten, their memory kept for the next figure of the same area.
    void reset();

private:
    // The boxes taken, by the columns of the area they reach into: a spot is
    // compared with the few boxes near it, in a column's own array (room for eight
    // made at the start, which spares most of the growing).
    static constexpr double kColumn = 16;
    std::size_t columnOf(double x) const;
    bool free(const Box& box) const;
    Box area_;
    std::vector<std::vector<Box>> columns_;
    double lastColumn_;  // the number of the last column, for columnOf's bound
};

}  // namespace kesp
