// Does nothing and returns: what any C++ program of this build costs to start.
int main() { return 0; }
