#pragma once
// The one internal layer every binding file includes: owning references,
// objects and their classes, argument conversion, typed methods and results.
// A class file wraps one core type with it and converts nothing by hand.
#include "arguments.h"
#include "class_layer.h"
#include "methods.h"
#include "ref.h"
