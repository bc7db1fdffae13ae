#pragma once
// CMapStringToString: the framework's map from text to text, a CMap with CString keys and values
// looked up by wide text. Keys are case-sensitive; a null key or value counts as the empty text.
// Walk order, table size and archive form as CMap (CMap.h).
#include "platform/framework/CMap.h"
#include "platform/framework/CString.h"

class CMapStringToString : public CMap<CString, const wchar_t*, CString, const wchar_t*> {
public:
    explicit CMapStringToString(INT_PTR blockSize = 10) : CMap(blockSize) {}
};
