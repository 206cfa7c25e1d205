; Installer of ЗЕТ Конвертер for 64-bit Windows, built with makensis
; (Debian's nsis) by scripts/package-windows.sh:
;
;   makensis -DDIST=<folder with the programs> -DICON=<.ico> -DOUTFILE=<setup.exe> zet-converter.nsi
;
; Per-machine (Program Files, when run with administrator rights) or per-user
; (the user's own Programs folder) install, chosen on the first page or with
; /AllUsers or /CurrentUser; a Start-menu shortcut "ЗЕТ Конвертер"; an
; uninstaller that removes exactly what was installed; optionally (component
; page, or /Associate) "open .zet files with ЗЕТ Конвертер". /S installs
; silently.
;
; A running window or zetconv.exe holds the programs: the installer and the
; uninstaller ask for them to be closed first (Retry / Cancel). Silently (/S)
; they ask the window to close as its close button would (a run stops at its
; next safe point), wait up to 15 s, and when a program still runs they
; change nothing and end with exit code 3.
; A 64-bit installer: it runs where the programs run (and under a 64-bit-only Wine).
Target amd64-unicode
SetCompressor /SOLID lzma
; Sharp text at 125 % and 150 % display scale.
ManifestDPIAware true

!define PRODUCT "ЗЕТ Конвертер"
!define VERSION "1.0.3"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\ZetConverter"
!define PROGID "ZetConverter.Recording"
!define SHORTCUT "$SMPROGRAMS\${PRODUCT}.lnk"

!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_INSTDIR "${PRODUCT}"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_VALUENAME "InstallLocation"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME "InstallLocation"
!include MultiUser.nsh
!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh
!include Sections.nsh
!include x64.nsh
!include WinMessages.nsh

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
BrandingText "${PRODUCT} ${VERSION}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
; The finish page starts the window through Explorer, so it runs with the
; user's own rights, not the installer's administrator rights (an elevated
; window takes no files dropped from Explorer and sees no mapped drives).
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_FUNCTION StartWindowAsUser
!define WINDOW_CLASS "ZetConverterMainWindow"

VIProductVersion "1.0.3.0"
VIFileVersion "1.0.3.0"
VIAddVersionKey /LANG=1049 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1049 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1049 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1049 "FileDescription" "Установка ${PRODUCT} ${VERSION}"
VIAddVersionKey /LANG=1049 "LegalCopyright" "© 2026 The ZET converter developers"

!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Russian"

; Whether a program of $INSTDIR runs: the window is found by its class,
; zetconv.exe (and a window of another desktop) by its file, which cannot
; be opened for writing while it runs. $0: 1 when one runs, else 0.
!macro PROGRAMS_RUNNING_FUNCTION UN
Function ${UN}ProgramsRunning
  StrCpy $0 0
  FindWindow $1 "${WINDOW_CLASS}"
  ${If} $1 <> 0
    StrCpy $0 1
    Return
  ${EndIf}
  ${ForEach} $2 1 2 + 1
    ${If} $2 = 1
      StrCpy $3 "$INSTDIR\zet-converter.exe"
    ${Else}
      StrCpy $3 "$INSTDIR\zetconv.exe"
    ${EndIf}
    ${If} ${FileExists} "$3"
      ClearErrors
      FileOpen $4 "$3" a
      ${If} ${Errors}
        StrCpy $0 1
      ${Else}
        FileClose $4
      ${EndIf}
    ${EndIf}
  ${Next}
FunctionEnd

; Returns once no program of $INSTDIR runs; otherwise aborts (the operator
; cancelled, or silently: still running after the window was asked to close).
Function ${UN}CloseRunningPrograms
  StrCpy $5 0
  ${Do}
    Call ${UN}ProgramsRunning
    ${If} $0 = 0
      Return
    ${EndIf}
    ${If} ${Silent}
      ${If} $5 = 0
        FindWindow $1 "${WINDOW_CLASS}"
        ${If} $1 <> 0
          SendMessage $1 ${WM_CLOSE} 0 0 /TIMEOUT=5000
        ${EndIf}
      ${EndIf}
      IntOp $5 $5 + 1
      ${If} $5 > 30
        SetErrorLevel 3
        Abort
      ${EndIf}
      Sleep 500
    ${Else}
      MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
        "${PRODUCT} запущен. Закройте окно конвертера и zetconv.exe, затем нажмите $\"Повтор$\"." \
        /SD IDCANCEL IDRETRY retry
      Abort
      retry:
    ${EndIf}
  ${Loop}
FunctionEnd
!macroend
!insertmacro PROGRAMS_RUNNING_FUNCTION ""
!insertmacro PROGRAMS_RUNNING_FUNCTION "un."

Function StartWindowAsUser
  Exec '"$WINDIR\explorer.exe" "$INSTDIR\zet-converter.exe"'
FunctionEnd

Section "${PRODUCT}" SecProgram
  SectionIn RO
  Call CloseRunningPrograms
  SetOutPath "$INSTDIR"
  File "${DIST}\zet-converter.exe"
  File "${DIST}\zetconv.exe"
  File "${DIST}\README.txt"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "${SHORTCUT}" "$INSTDIR\zet-converter.exe" "" "$INSTDIR\zet-converter.exe" 0

  ; "Apps and features"; the hive follows the install mode (SHCTX).
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT} ${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\zet-converter.exe,0"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section /o "Открывать файлы .zet в ${PRODUCT}" SecAssociate
  WriteRegStr SHCTX "Software\Classes\${PROGID}" "" "Запись ЗЕТ-6120"
  WriteRegStr SHCTX "Software\Classes\${PROGID}\DefaultIcon" "" "$INSTDIR\zet-converter.exe,0"
  WriteRegStr SHCTX "Software\Classes\${PROGID}\shell\open\command" "" '"$INSTDIR\zet-converter.exe" "%1"'
  WriteRegStr SHCTX "Software\Classes\.zet" "" "${PROGID}"
  WriteRegStr SHCTX "Software\Classes\.zet\OpenWithProgids" "${PROGID}" ""
  ; Explorer picks up the new association.
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd

LangString DESC_SecProgram ${LANG_RUSSIAN} "Окно конвертера, zetconv для командной строки и краткое описание."
LangString DESC_SecAssociate ${LANG_RUSSIAN} "Двойной щелчок по записи .zet открывает её в ${PRODUCT}."
!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SecProgram} $(DESC_SecProgram)
  !insertmacro MUI_DESCRIPTION_TEXT ${SecAssociate} $(DESC_SecAssociate)
!insertmacro MUI_FUNCTION_DESCRIPTION_END

Function .onInit
  ${IfNot} ${RunningX64}
    MessageBox MB_OK|MB_ICONSTOP "${PRODUCT} работает только в 64-разрядной Windows."
    Abort
  ${EndIf}
  SetRegView 64
  !insertmacro MULTIUSER_INIT
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/Associate" $R1
  ${IfNot} ${Errors}
    !insertmacro SelectSection ${SecAssociate}
  ${EndIf}
FunctionEnd

Function un.onInit
  SetRegView 64
  !insertmacro MULTIUSER_UNINIT
FunctionEnd

Section "Uninstall"
  Call un.CloseRunningPrograms
  Delete "$INSTDIR\zet-converter.exe"
  Delete "$INSTDIR\zetconv.exe"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\uninstall.exe"
  ; Only an empty folder goes: outputs or files the user put there stay.
  RMDir "$INSTDIR"
  Delete "${SHORTCUT}"

  ; The association, only where it is still ours.
  ReadRegStr $0 SHCTX "Software\Classes\.zet" ""
  ${If} $0 == "${PROGID}"
    DeleteRegValue SHCTX "Software\Classes\.zet" ""
  ${EndIf}
  DeleteRegValue SHCTX "Software\Classes\.zet\OpenWithProgids" "${PROGID}"
  DeleteRegKey /ifempty SHCTX "Software\Classes\.zet\OpenWithProgids"
  DeleteRegKey /ifempty SHCTX "Software\Classes\.zet"
  DeleteRegKey SHCTX "Software\Classes\${PROGID}"
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd
