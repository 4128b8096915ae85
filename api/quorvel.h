/* The C API under its older name; new code includes <quorvel/quorvel_c.h>. */
#pragma once

#include <quorvel/quorvel_c.h>
