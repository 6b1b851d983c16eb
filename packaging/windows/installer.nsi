; The Windows installer: per user, without administrator rights. The programs
; go to %LOCALAPPDATA%\Programs\Kamora Bot; the shortcuts start them in the
; user's working folder, Documents\Kamora Bot, where options.ini and log\ are
; kept. The uninstaller removes the programs and the shortcuts and leaves the
; working folder (the user's settings and logs) alone. Programs of this install
; that still run (a bot in the tray) are ended first, politely, so that no
; file is left half written and none of them stays in use.
; makensis -DVERSION=x.y.z -DSTAGE=<folder with the programs> -DOUTFILE=<setup.exe>

; A 64-bit installer for 64-bit programs (and for Wine without its 32-bit half).
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user

!include "MUI2.nsh"
!include "LogicLib.nsh"

!define PRODUCT "Kamora Bot"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\KamoraBot"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
; How long the programs have to stop by themselves (a bot finishes the request
; in progress and writes its settings) before they are ended by force.
!define POLITE_WAIT_SECONDS 15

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
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE AskToCloseRunning
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Russian"

; The installer's own file properties, with the programs' version.
VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "FileDescription" "Установка ${PRODUCT} ${VERSION}"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "CompanyName" "Kamora bot maintainers"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "LegalCopyright" "© 2026 Kamora bot maintainers"

Var WorkDir

; The programs of the install, named once: finding the running ones, deleting
; them and checking that they went all go through this list.
!macro FOR_EACH_PROGRAM DO
    !insertmacro ${DO} "kamora-bot.exe"
    !insertmacro ${DO} "kamora-bot-nox.exe"
    !insertmacro ${DO} "kamora-accounts.exe"
    !insertmacro ${DO} "kamora-sim.exe"
!macroend
; $R3 = 1 when $5 (a process's image) is one of them.
!macro MATCH_PROGRAM NAME
    ${If} $5 == "$INSTDIR\${NAME}"
        StrCpy $R3 1
    ${EndIf}
!macroend
!macro DELETE_PROGRAM NAME
    Delete "$INSTDIR\${NAME}"
!macroend
; $R3 = 1 when one of them is still there.
!macro PROGRAM_LEFT NAME
    ${If} ${FileExists} "$INSTDIR\${NAME}"
        StrCpy $R3 1
    ${EndIf}
!macroend

Function .onInit
    StrCpy $WorkDir "$DOCUMENTS\${PRODUCT}"
FunctionEnd

; The programs of the install in $INSTDIR that run now, each visited:
; $R1 = 0 only counts them, 1 asks each to stop, 2 ends each by force; $R2 is
; how many ran. Only the programs of this folder count: a copy unpacked
; from the zip elsewhere, or another install, is someone else's.
!macro RUNNING_PROGRAMS un
Function ${un}VisitRunning
    Push $0
    Push $1
    Push $2
    Push $3
    Push $4
    Push $5
    Push $R3
    StrCpy $R2 0
    ; TH32CS_SNAPPROCESS
    System::Call 'kernel32::CreateToolhelp32Snapshot(i 2, i 0) p .r0'
    ${If} $0 P<> -1
        ; PROCESSENTRY32W is 568 bytes on x64; its process id is at offset 8.
        System::Alloc 568
        Pop $1
        System::Call '*$1(i 568)'
        System::Call 'kernel32::Process32FirstW(p r0, p r1) i .r2'
        ${DoWhile} $2 <> 0
            System::Call '*$1(i, i, i .r3)'
            ; PROCESS_QUERY_LIMITED_INFORMATION
            System::Call 'kernel32::OpenProcess(i 0x1000, i 0, i r3) p .r4'
            ${If} $4 P<> 0
                System::Call 'kernel32::QueryFullProcessImageNameW(p r4, i 0, w .r5, *i ${NSIS_MAX_STRLEN}) i .r2'
                System::Call 'kernel32::CloseHandle(p r4)'
                ${If} $2 = 0
                    StrCpy $5 ""
                ${EndIf}
                ; "==" ignores letter case, as Windows' paths do.
                StrCpy $R3 0
                !insertmacro FOR_EACH_PROGRAM MATCH_PROGRAM
                ${If} $R3 = 1
                    IntOp $R2 $R2 + 1
                    ${If} $R1 = 1
                        Push $3
                        Call ${un}AskToStop
                    ${ElseIf} $R1 = 2
                        Push $3
                        Call ${un}EndByForce
                    ${EndIf}
                ${EndIf}
            ${EndIf}
            System::Call 'kernel32::Process32NextW(p r0, p r1) i .r2'
        ${Loop}
        System::Free $1
        System::Call 'kernel32::CloseHandle(p r0)'
    ${EndIf}
    Pop $R3
    Pop $5
    Pop $4
    Pop $3
    Pop $2
    Pop $1
    Pop $0
FunctionEnd

; The polite stop every program of the bot answers (as to taskkill without
; /F): WM_CLOSE posted to its threads; the bot finishes what it is writing,
; releases its folder and ends. Takes the process id from the stack.
Function ${un}AskToStop
    Exch $0
    Push $1
    Push $2
    Push $3
    Push $4
    ; TH32CS_SNAPTHREAD
    System::Call 'kernel32::CreateToolhelp32Snapshot(i 4, i 0) p .r1'
    ${If} $1 P<> -1
        ; THREADENTRY32: size, usage, thread id, owner's process id, ...
        System::Call '*(i 28, i 0, i 0, i 0, i 0, i 0, i 0) p .r2'
        System::Call 'kernel32::Thread32First(p r1, p r2) i .r3'
        ${DoWhile} $3 <> 0
            System::Call '*$2(i, i, i .r3, i .r4)'
            ${If} $4 = $0
                ; WM_CLOSE
                System::Call 'user32::PostThreadMessageW(i r3, i 0x10, p 0, p 0)'
            ${EndIf}
            System::Call 'kernel32::Thread32Next(p r1, p r2) i .r3'
        ${Loop}
        System::Free $2
        System::Call 'kernel32::CloseHandle(p r1)'
    ${EndIf}
    Pop $4
    Pop $3
    Pop $2
    Pop $1
    Pop $0
FunctionEnd

; Takes the process id from the stack; returns once the process has ended
; (its files can then be replaced) or after 5 s.
Function ${un}EndByForce
    Exch $0
    Push $1
    ; PROCESS_TERMINATE | SYNCHRONIZE
    System::Call 'kernel32::OpenProcess(i 0x100001, i 0, i r0) p .r1'
    ${If} $1 P<> 0
        System::Call 'kernel32::TerminateProcess(p r1, i 1)'
        System::Call 'kernel32::WaitForSingleObject(p r1, i 5000)'
        System::Call 'kernel32::CloseHandle(p r1)'
    ${EndIf}
    Pop $1
    Pop $0
FunctionEnd

; Ends the running programs of this install: asked first, by force only
; after ${POLITE_WAIT_SECONDS} s. $R2: how many still run afterwards.
Function ${un}EndRunning
    Push $0
    Push $R1
    StrCpy $R1 1
    Call ${un}VisitRunning
    ${If} $R2 > 0
        DetailPrint "Закрываем запущенного бота ($R2)..."
        StrCpy $R1 0
        StrCpy $0 0
        ${DoWhile} $R2 > 0
            ${If} $0 >= ${POLITE_WAIT_SECONDS}
                ${Break}
            ${EndIf}
            Sleep 1000
            IntOp $0 $0 + 1
            Call ${un}VisitRunning
        ${Loop}
        ${If} $R2 > 0
            DetailPrint "Бот не закрылся за ${POLITE_WAIT_SECONDS} с: завершаем его принудительно."
            StrCpy $R1 2
            Call ${un}VisitRunning
            StrCpy $R1 0
            Call ${un}VisitRunning
        ${EndIf}
    ${EndIf}
    Pop $R1
    Pop $0
FunctionEnd
!macroend
!insertmacro RUNNING_PROGRAMS ""
!insertmacro RUNNING_PROGRAMS "un."

; Leaving the folder page: a bot running from that folder would have its
; files replaced under it. The player decides; "Отмена" stays on the page.
Function AskToCloseRunning
    Push $R1
    StrCpy $R1 0
    Call VisitRunning
    Pop $R1
    ${If} $R2 > 0
        MessageBox MB_OKCANCEL|MB_ICONQUESTION "Бот запущен из папки $INSTDIR.$\n$\nЧтобы обновить его, установка его закроет (как «Выход» в меню значка в трее); запустить его снова можно в конце установки.$\n$\nЗакрыть бота и продолжить?" /SD IDOK IDOK close_it
        Abort
    close_it:
    ${EndIf}
FunctionEnd

Function StartInWorkingFolder
    SetOutPath "$WorkDir"
    Exec '"$INSTDIR\kamora-bot.exe"'
FunctionEnd

Section "Бот (обязательно)" SecProgram
    SectionIn RO
    ; Asked on the folder page; a silent install closes it unasked.
    Call EndRunning
    ${If} $R2 > 0
        MessageBox MB_OK|MB_ICONSTOP "Не удалось закрыть бота, запущенного из $INSTDIR. Закройте его (меню значка в трее — «Выход») и запустите установку снова." /SD IDOK
        SetErrorLevel 2
        Abort
    ${EndIf}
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

; Every autostart entry ("Запускать при входе в систему", one per working
; folder) that starts a program of this install: left behind, it would start
; nothing, or a program of a later install in the same place.
Function un.RemoveAutostartEntries
    Push $0
    Push $1
    Push $2
    Push $3
    Push $4
    StrCpy $3 '"$INSTDIR\'
    StrLen $4 $3
    StrCpy $0 0
    ${Do}
        EnumRegValue $1 HKCU "${RUN_KEY}" $0
        ${If} $1 == ""
            ${Break}
        ${EndIf}
        ReadRegStr $2 HKCU "${RUN_KEY}" $1
        ; The program writes the entry as "<program>" --minimized --folder "<folder>".
        StrCpy $2 $2 $4
        ${If} $2 == $3
            DeleteRegValue HKCU "${RUN_KEY}" $1
            DetailPrint "Удалена запись автозапуска $1"
            ; The next value has moved into this one's place.
        ${Else}
            IntOp $0 $0 + 1
        ${EndIf}
    ${Loop}
    Pop $4
    Pop $3
    Pop $2
    Pop $1
    Pop $0
FunctionEnd

Section "Uninstall"
    ; Only what the installer put there: the user's working folder (options.ini,
    ; log\) is never touched.
    Call un.EndRunning
    Call un.RemoveAutostartEntries
    Delete "$SMPROGRAMS\${PRODUCT}.lnk"
    Delete "$SMPROGRAMS\${PRODUCT} — рабочая папка.lnk"
    Delete "$SMPROGRAMS\${PRODUCT} — аккаунты.lnk"
    Delete "$DESKTOP\${PRODUCT}.lnk"
    RMDir /r "$INSTDIR\platforms"
    RMDir /r "$INSTDIR\styles"
    RMDir /r "$INSTDIR\tls"
    !insertmacro FOR_EACH_PROGRAM DELETE_PROGRAM
    Delete "$INSTDIR\*.dll"
    ; A program that could not be ended keeps its file: said, and the
    ; uninstaller stays to be run again.
    StrCpy $R3 0
    !insertmacro FOR_EACH_PROGRAM PROGRAM_LEFT
    ${If} $R3 = 1
        MessageBox MB_OK|MB_ICONSTOP "Не удалось удалить программы из $INSTDIR: бот ещё запущен. Закройте его (меню значка в трее — «Выход») и запустите удаление снова." /SD IDOK
        SetErrorLevel 2
        Abort
    ${EndIf}
    Delete "$INSTDIR\uninstall.exe"
    Delete "$INSTDIR\kamora-bot.ico"
    Delete "$INSTDIR\README.txt"
    RMDir "$INSTDIR"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
    DeleteRegKey HKCU "Software\KamoraBot"
SectionEnd
