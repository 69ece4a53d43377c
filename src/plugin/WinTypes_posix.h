// Where there is no windows.h: our own declarations of the Windows types and constants that the
// plugin interface is made of, with the sizes the Linux host uses (16-bit UTF-16 text units,
// 32-bit DWORD and BOOL, the platform's default calling convention).
#pragma once

#include <cstdint>

using DWORD = uint32_t;
using BOOL = int32_t;
using UINT = uint32_t;
using WCHAR = char16_t;
using HANDLE = void*;
using HWND = void*;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using COLORREF = DWORD;

#define WINAPI

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;
constexpr int MAX_PATH = 260;
constexpr UINT WM_USER = 0x0400;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;
inline const HANDLE INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));

struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};

struct WIN32_FIND_DATAW {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    WCHAR cFileName[MAX_PATH];
    WCHAR cAlternateFileName[14];
};

struct WIN32_FIND_DATAA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    char cFileName[MAX_PATH];
    char cAlternateFileName[14];
};

// The records as the host lays them out.
static_assert(sizeof(FILETIME) == 8);
static_assert(sizeof(WIN32_FIND_DATAW) == 592);
static_assert(sizeof(WIN32_FIND_DATAA) == 320);
