// Test program with a version resource and an embedded "CUSTOM" resource (versioned_module.rc).
int wmain() { return 0; }
