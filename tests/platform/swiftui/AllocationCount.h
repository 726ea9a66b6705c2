#pragma once
// How many bytes this program has asked of operator new since it started: what a piece of work
// copies shows there, whatever copies it.

#include <cstddef>

namespace quillora::test {

class AllocationCount {
public:
    static std::size_t bytesSoFar();
};

} // namespace quillora::test
