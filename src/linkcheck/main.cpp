// Built, never run: linking it proves the core needs nothing beyond Qt Core and Network.
int main() { return 0; }
