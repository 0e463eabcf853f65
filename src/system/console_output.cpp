/*
 * Collects console output in a fixed buffer and writes it to the descriptor when the buffer is
 * full or flushed, keeping the first error for outputFailureReason to word.
 */
#include "system/console_output.h"

#include "system/files.h"

namespace kesp {

bool DescriptorOutput::drain() {
    // Once an error is stored nothing more is written, and every later drain fails with it.
    if (error_ == 0) error_ = sys::writeAll(fd_, std::string_view(pbase(), static_cast<std::size_t>(pptr() - pbase())));
    setp(buffer_, buffer_ + sizeof buffer_);  // after a failure the rest is dropped
    return error_ == 0;
}

DescriptorOutput::int_type DescriptorOutput::overflow(int_type c) {
    if (!drain()) return traits_type::eof();
    // With eof there is no character to store.
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

int DescriptorOutput::sync() { return drain() ? 0 : -1; }

std::string outputFailureReason(const std::ostream& out) {
    const auto* descriptor = dynamic_cast<const DescriptorOutput*>(out.rdbuf());
    if (descriptor != nullptr && descriptor->error() != 0) return sys::reasonOf(descriptor->error());
    return "the output failed";
}

}  // namespace kesp
