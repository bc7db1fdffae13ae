// Resource identifiers of vxFunctionHookController: dialog templates, icon, strings and the
// controls of the hook diagnostics dialog. Shared by the .rc script and the C++ code.
#pragma once

#define IDD_ABOUTBOX 100
#define IDS_ABOUTBOX 101
#define IDD_VXFUNCTIONHOOKCONTROLLER_DIALOG 103
#define IDR_MAINFRAME 128

// System menu command of the About box (low four bits clear, below 0xF000).
#define IDM_ABOUTBOX 0x0010

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif

// Log file row
#define IDC_LOG_FILE 1000
#define IDC_BROWSE 1001
#define IDC_VIEW_LOG_FILE 1037
#define IDC_DELETE_LOG_FILE 1039

// Description line, rewritten at run time
#define IDC_DESCRIPTION 1030

// Buttons along the bottom
#define IDC_RESET 1007
#define IDC_SELECT_ALL 1031
#define IDC_DESELECT_ALL 1032
#define IDC_APPLY 1038

// Option boxes: affects hooking speed
#define IDC_DO_DISASSEMBLY 1002
#define IDC_WRITE_DISASSEMBLY_TO_LOG 1003
#define IDC_SHOW_DISASSEMBLY 1004
#define IDC_TRACK_FHI_IN_LOG_FILE 1019
#define IDC_TRACK_DOTNET_PROFILER 1042
#define IDC_TRACK_FUNCTION_HOOKING 1027
#define IDC_TRACK_FILE_LINE_HOOKS 1008
#define IDC_DISASSEMBLE_LINE_HOOKING 1026
#define IDC_HIDE_SYMBOL_NAMES 1040
#define IDC_HIDE_FILENAMES 1041

// Option boxes: affects execution speed once hooking is complete
#define IDC_TRACK_FUNCTION_CALLS_ENTRY_EXIT 1043
#define IDC_TRACK_FUNCTION_CALLS_EXTRA 1044
#define IDC_TRACK_FUNCTION_CALL_PARENT_LIST 1034

// Option boxes below the rule
#define IDC_CHECK_CALLS 1005
#define IDC_LOG_VM_PROTECT 1006
#define IDC_CHANGED_EPILOGUE_ORDER 1011
#define IDC_DUMP_HOOKED_MEMORY_ADDRESSES 1012
#define IDC_SCAN_FAIL 1014
#define IDC_RET_CODE_BREAKPOINT 1013
#define IDC_ENABLE_BREAKPOINTS 1015
#define IDC_DEBUG_FHI 1024
#define IDC_TRACK_EXCEPTIONS 1017
#define IDC_TRACK_DLLMAIN_HOOK 1035
#define IDC_TRACK_MEMORY_MAPPED_FILES 1036
#define IDC_VALIDATE_FHI 1025
#define IDC_HEAP_VALIDATE 1010
