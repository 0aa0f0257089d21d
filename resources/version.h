// Version and maker texts of Ocuvant.exe and the simulated DUOCAPI.dll, shared by their version
// resources, the string table and the name of the Windows downloads (scripts read the numbers here).
#pragma once

#define OCUVANT_VERSION_NUMBERS 1,0,0,12
#define OCUVANT_VERSION_TEXT    "1.0.0.12"
#define OCUVANT_COMPANY         "Tessaly Zuvedar"
#define OCUVANT_COPYRIGHT       "Copyright (C) 2026 Tessaly Zuvedar"
