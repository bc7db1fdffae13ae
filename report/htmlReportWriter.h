#pragma once
// Lines of the profiler's HTML reports, written with writeText (reportEncoding.h) in the
// report's encoding.
//
// writeHtmlTableRow writes one row of a results table, all on one line:
//   <TR id="row1"><TD align="left">NAME</TD><TD>VALUE</TD><TD width="100"><dl><dd><div
//   style="width:PERCENT;"><strong>&nbsp;</strong></div></dd></dl></TD><TD>BAR</TD></TR>LINEEND
// (without the break after "<div"). Bit 0 of `alternate` picks id "row2" instead of "row1", so
// that the style sheet's two row backgrounds alternate. PERCENT is `percent` printed with
// "%2.2f": the bar is a div that wide in a cell 100 wide, drawn by the style sheet's dl/dd rules.
// An empty `barText` leaves the bar cell empty ("<TD></TD>"). Name, value and bar text are written as they are: escape them first.
//
// writeElementLine writes `indent` spaces, then <TAG>VALUE</TAG> and `lineEnd`.
//
// Both raise the archive's readOnly exception when the archive is loading; nothing else leaves
// them. They allocate nothing.
#include <windows.h>

#include "platform/framework/CArchive.h"
#include "platform/framework/CString.h"

void writeHtmlTableRow(CArchive& ar, DWORD encoding, const CString& name, const CString& value, const CString& barText,
                       double percent, BYTE alternate, const CString& lineEnd);
void writeElementLine(CArchive& ar, DWORD encoding, DWORD indent, const CString& tag, const CString& value,
                      const CString& lineEnd);
