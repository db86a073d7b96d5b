#pragma once
// The program's version and the identity text built from it.
#include "platform/text/CString.h"

constexpr int kVersionMajor = 1;
constexpr int kVersionMinor = 3;
constexpr int kVersionBuild = 4;

// When the program was built: "Apr 27 2020" and "15:57:01".
const char* BuildDateText();
const char* BuildTimeText();

// "<model> v1.3.4 <MM/DD/YY build date> <serial>": the answer of the identity query.
CString ComposeIdentity(const CString& model, const CString& serial);
