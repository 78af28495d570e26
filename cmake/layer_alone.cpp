// The entry of a layer linked on its own; it is built, never run.
int main() { return 0; }
