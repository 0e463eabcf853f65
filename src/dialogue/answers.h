// The answers of the dialogue, one call per question: typed at the console, or
// given all at once (a batch run). The dialogue writes each question's prompt
// before it asks for the answer.
#pragma once

#include <cstdint>
#include <string>

#include "text/diagnostic.h"

namespace kesp {

class Answers {
public:
    virtual ~Answers() = default;
    // The name of the daily-values file as typed (the dialogue keeps its first 16
    // characters and asks again when they are blank).
    virtual std::string streamflowFileName() = 0;
    virtual std::int32_t startYear() = 0;
    virtual std::int32_t endYear() = 0;
    // Whether days of zero flow get the default flow; if not, the flow to give them.
    virtual bool zeroFlowsToDefault() = 0;
    virtual float zeroFlow() = 0;
    // Whether the recession index comes from index.txt; if not, the index.
    virtual bool indexFromFile() = 0;
    virtual float recessionIndex() = 0;
    // Whether the default requirement of antecedent recession is kept; if not, the
    // increase in days (asked again until it lies in 0 to 3).
    virtual bool defaultRequirement() = 0;
    virtual std::int32_t requirementIncrease() = 0;
    // The line that ends the run at the closing prompt; the end of the input will do.
    virtual void closingLine() = 0;
    // A warning about the answer just given, where it was given.
    virtual Warning about(std::string what) const = 0;
};

}  // namespace kesp
