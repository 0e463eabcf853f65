// kesp-index.html: one self-contained page (inline SVG and CSS, no script,
// nothing fetched) with the summary of a study, the master recession curve, K
// against flow, the whole period with the accepted segments, and the histogram
// of K.
#pragma once

#include <string>

#include "kesp_index/study.h"

namespace kesp {

// The page of a study that has an estimate.
std::string indexPage(const IndexStudy& study);

}  // namespace kesp
