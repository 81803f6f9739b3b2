#pragma once
// A test program that dies of a signal (a bad pointer, an abort) writes the test that was
// running and the crashing thread's stack to its error output before it dies, so that the
// CTest log of a crash seen once shows where it was. Frames in the program itself are named
// with their source lines (addr2line reads the program's debug information); frames in shared
// libraries with the library and the nearest exported function. The sanitizers write stacks of
// their own: under them nothing is installed.
namespace testsupport {

void printStackOnCrash();

}  // namespace testsupport
