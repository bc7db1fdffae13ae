// The main of every test program: GoogleTest's and GoogleMock's, with the sign for
// build/winerun-test (support/runnerSignal.h).
#include "support/runnerSignal.h"

#include <gmock/gmock.h>

int main(int argc, char** argv)
{
    vxtest::runnerSignal signal;
    testing::InitGoogleMock(&argc, argv);
    return signal.finished(RUN_ALL_TESTS());
}
