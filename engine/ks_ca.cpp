#include "ks_ca.h"

pictabletype* pictable = nullptr;
