#pragma once
#include <QString>
#include <cstddef>

namespace durivo {

// The media-information library, loaded once per process with dlopen; every function bound by name.
// A function the library lacks stays null.
class TMediaInfoLibrary {
public:
    enum TStreamKind { skGeneral = 0, skVideo = 1, skAudio = 2, skText = 3, skOther = 4, skImage = 5, skMenu = 6 };
    enum TInfoKind { ikName = 0, ikText = 1 };

    using NewFn = void* (*)();
    using DeleteFn = void (*)(void*);
    using OpenFn = std::size_t (*)(void*, const wchar_t*);
    using CloseFn = void (*)(void*);
    using InformFn = const wchar_t* (*)(void*, std::size_t);
    using GetIFn = const wchar_t* (*)(void*, int, std::size_t, std::size_t, int);
    using GetFn = const wchar_t* (*)(void*, int, std::size_t, const wchar_t*, int, int);
    using OptionFn = const wchar_t* (*)(void*, const wchar_t*, const wchar_t*);
    using StateGetFn = std::size_t (*)(void*);
    using CountGetFn = std::size_t (*)(void*, int, std::size_t);

    using ANewFn = void* (*)();
    using ADeleteFn = void (*)(void*);
    using AOpenFn = std::size_t (*)(void*, const char*);
    using ACloseFn = void (*)(void*);
    using AInformFn = const char* (*)(void*, std::size_t);
    using AGetIFn = const char* (*)(void*, int, std::size_t, std::size_t, int);
    using AGetFn = const char* (*)(void*, int, std::size_t, const char*, int, int);
    using AOptionFn = const char* (*)(void*, const char*, const char*);
    using AStateGetFn = std::size_t (*)(void*);
    using ACountGetFn = std::size_t (*)(void*, int, std::size_t);

    struct TFunctions {
        NewFn MediaInfo_New = nullptr;
        DeleteFn MediaInfo_Delete = nullptr;
        OpenFn MediaInfo_Open = nullptr;
        CloseFn MediaInfo_Close = nullptr;
        InformFn MediaInfo_Inform = nullptr;
        GetIFn MediaInfo_GetI = nullptr;
        GetFn MediaInfo_Get = nullptr;
        OptionFn MediaInfo_Option = nullptr;
        StateGetFn MediaInfo_State_Get = nullptr;
        CountGetFn MediaInfo_Count_Get = nullptr;
        ANewFn MediaInfoA_New = nullptr;
        ADeleteFn MediaInfoA_Delete = nullptr;
        AOpenFn MediaInfoA_Open = nullptr;
        ACloseFn MediaInfoA_Close = nullptr;
        AInformFn MediaInfoA_Inform = nullptr;
        AGetIFn MediaInfoA_GetI = nullptr;
        AGetFn MediaInfoA_Get = nullptr;
        AOptionFn MediaInfoA_Option = nullptr;
        AStateGetFn MediaInfoA_State_Get = nullptr;
        ACountGetFn MediaInfoA_Count_Get = nullptr;
    };

    // Loads the library once; later calls return the first outcome.
    static bool Load(const QString& path, QString* error = nullptr);
    // Starts loading on a worker thread (the library pulls in many others); Load() then waits for it.
    static void Preload(const QString& path);
    // Names the library without loading it: the first call that needs it (IsLoaded, Functions, a
    // TMediaInfo) loads it then. For a short run that may never need it.
    static void LoadOnFirstUse(const QString& path);
    static bool IsLoaded();
    static const TFunctions& Functions();
    // How many of the 20 functions were found.
    static int BoundCount();
};

// One open file of the library (wide-character interface).
class TMediaInfo {
public:
    TMediaInfo();
    ~TMediaInfo();
    TMediaInfo(const TMediaInfo&) = delete;
    TMediaInfo& operator=(const TMediaInfo&) = delete;

    bool Open(const QString& fileName);
    void Close();
    QString Option(const QString& option, const QString& value = {});
    QString Get(TMediaInfoLibrary::TStreamKind kind, int streamNumber, const QString& parameter);
    int Count(TMediaInfoLibrary::TStreamKind kind);
    QString Inform();

private:
    void* FHandle = nullptr;
};

} // namespace durivo
