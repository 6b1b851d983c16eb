; The Windows installer: per user, without administrator rights. The programs
; go to %LOCALAPPDATA%\Programs\Kamora Bot; the shortcuts start them in the
; user's working folder, Documents\Kamora Bot, where options.ini and log\ are
; kept. The uninstaller removes the programs and the shortcuts and leaves the
; working folder (the user's settings and logs) alone.
; makensis -DVERSION=x.y.z -DSTAGE=<folder with the programs> -DOUTFILE=<setup.exe>

; A 64-bit installer for 64-bit programs (and for Wine without its 32-bit half).
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user

!include "MUI2.nsh"

!define PRODUCT "Kamora Bot"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\KamoraBot"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
InstallDirRegKey HKCU "Software\KamoraBot" "InstallDir"
ShowInstDetails show

!define MUI_ICON "${STAGE}\kamora-bot.ico"
!define MUI_UNICON "${STAGE}\kamora-bot.ico"
!define MUI_FINISHPAGE_RUN "$INSTDIR\kamora-bot.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Запустить бота"
!define MUI_FINISHPAGE_RUN_FUNCTION StartInWorkingFolder

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Russian"

Var WorkDir

Function .onInit
    StrCpy $WorkDir "$DOCUMENTS\${PRODUCT}"
FunctionEnd

Function StartInWorkingFolder
    SetOutPath "$WorkDir"
    Exec '"$INSTDIR\kamora-bot.exe"'
FunctionEnd

Section "Бот (обязательно)" SecProgram
    SectionIn RO
    SetOutPath "$INSTDIR"
    File /r "${STAGE}\*.*"
    WriteUninstaller "$INSTDIR\uninstall.exe"

    CreateDirectory "$WorkDir"
    ; A shortcut's working folder is the output path at the time it is made.
    SetOutPath "$WorkDir"
    CreateShortCut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\kamora-bot.exe" "" "$INSTDIR\kamora-bot.ico"
    CreateShortCut "$SMPROGRAMS\${PRODUCT} — рабочая папка.lnk" "$WorkDir"
    CreateShortCut "$SMPROGRAMS\${PRODUCT} — аккаунты.lnk" "$INSTDIR\kamora-accounts.exe" "" "$INSTDIR\kamora-bot.ico"

    WriteRegStr HKCU "Software\KamoraBot" "InstallDir" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Kamora bot maintainers"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\kamora-bot.ico"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section /o "Ярлык на рабочем столе" SecDesktop
    SetOutPath "$WorkDir"
    CreateShortCut "$DESKTOP\${PRODUCT}.lnk" "$INSTDIR\kamora-bot.exe" "" "$INSTDIR\kamora-bot.ico"
SectionEnd

Section "Uninstall"
    ; Only what the installer put there: the user's working folder (options.ini,
    ; log\) is never touched.
    Delete "$SMPROGRAMS\${PRODUCT}.lnk"
    Delete "$SMPROGRAMS\${PRODUCT} — рабочая папка.lnk"
    Delete "$SMPROGRAMS\${PRODUCT} — аккаунты.lnk"
    Delete "$DESKTOP\${PRODUCT}.lnk"
    RMDir /r "$INSTDIR\platforms"
    RMDir /r "$INSTDIR\styles"
    RMDir /r "$INSTDIR\tls"
    Delete "$INSTDIR\*.exe"
    Delete "$INSTDIR\*.dll"
    Delete "$INSTDIR\kamora-bot.ico"
    Delete "$INSTDIR\README.txt"
    RMDir "$INSTDIR"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
    DeleteRegKey HKCU "Software\KamoraBot"
SectionEnd
