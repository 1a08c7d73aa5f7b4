// The empty program that a layer check links a layer's objects into.
int main() { return 0; }
