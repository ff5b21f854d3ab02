#pragma once
// The finance tests use the shared operator fixture.
#include "TqyOperatorFixture.h"
