// The entry of every test program. A test's worker that asks for a document has it drawn by this
// program started again as the print process, as the program's own workers do: no test process
// has a second user of fonts beside its main thread.
#include <gtest/gtest.h>

#include "platform/webkit/PrintProcess.h"

int main(int argc, char** argv) {
    platform::PrintProcess::atEntry(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
