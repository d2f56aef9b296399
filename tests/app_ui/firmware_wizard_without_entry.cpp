// A library in the wizard's place that lacks its entry point.

extern "C" __attribute__((visibility("default"))) int ShowSomethingElse() { return 0; }
