// Stands in for Wine's loader in the end-to-end tests: copied under the loader's name, it is started with a
// Windows program's path on its command line and only waits, as the loader of a running game would.
#include <chrono>
#include <thread>

int main()
{
    std::this_thread::sleep_for(std::chrono::seconds(60));
    return 0;
}
