/*
 * Composes the whole message of an input error at construction, from source, line, a text chosen
 * by kind and the detail, and passes it to the base class.
 */
#include "text/input_error.h"

#include "text/line_source.h"

namespace kesp {

namespace {

#ifdef _WIN32
constexpr const char* kNamesCase = "";  // Windows finds a file whatever the case of its name
#else
constexpr const char* kNamesCase = "; file names are case-sensitive";
#endif

std::string describe(InputError::Kind kind, const std::string& detail) {
    std::string text;
    switch (kind) {
        // These three kinds read the same; the detail and the stored kind tell them apart.
        case InputError::Kind::EndOfFile:
        case InputError::Kind::NoHeading:
        case InputError::Kind::NotListed: text = "end of file met while reading"; break;
        case InputError::Kind::InvalidNumber: text = "a value that is not a valid number"; break;
        case InputError::Kind::LineTooLong:
            text = "a line longer than " + std::to_string(LineSource::LONGEST_LINE) + " characters";
            break;
        case InputError::Kind::Missing:
            text = std::string("the file does not exist (an empty file of that name is left in the working directory") +
                   kNamesCase + ")";
            break;
        case InputError::Kind::NotThere: text = "the file does not exist"; break;
        case InputError::Kind::CannotOpen: text = "the file cannot be opened"; break;
        case InputError::Kind::CannotRead: text = "the file cannot be read"; break;
        case InputError::Kind::NotAPeakFile: break;
    }
    // NotAPeakFile brings no text, so its detail stands alone, without a separator in front.
    if (!detail.empty()) text += (text.empty() ? "" : ": ") + detail;
    return text;
}

}  // namespace

InputError::InputError(Kind kind, std::string source, std::int64_t line, std::string detail, std::string value)
    : RunFailure((line > 0 ? source + ", line " + std::to_string(line) : source) + ": " + describe(kind, detail)),
      kind_(kind),
      source_(std::move(source)),
      line_(line),
      value_(std::move(value)) {}

}  // namespace kesp
