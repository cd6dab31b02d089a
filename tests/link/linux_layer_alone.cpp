// Links every object of the Linux layer with nothing but what it links itself.
int main() { return 0; }
