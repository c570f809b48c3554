// A generator executable without generators: it only emits the shared runtime
// (GenGen.cpp, linked through Halide::Generator, supplies main).
