# The Debian packages the build and the tests need (sourced by the other scripts).
BUILD_PACKAGES=(g++ cmake ninja-build pkg-config libsdl2-dev libpng-dev libsdl2-image-dev libassimp-dev dpkg-dev)
TEST_PACKAGES=(libgtest-dev libbenchmark-dev xvfb xauth bubblewrap)
FUZZ_PACKAGES=(clang libclang-rt-14-dev)
