@echo off
rem Tankora's settings checker: drop DrelinTankora.ini onto this file to read the report.
rem
rem Explorer quotes a dropped path only when it holds a blank, so cmd would cut a name
rem such as "a&b.ini" at its "&" (and run the rest as a command) and drop a "^". The
rem command line cmd was started with is handed to tankora-sim untouched, as a delayed
rem expansion is not parsed again, and tankora-sim reads the dropped names from it.
rem "exit" at the end ends cmd before it could run anything after this file's own part
rem of the line; only in a console of its own (a command line naming no batch file)
rem does the console stay.
setlocal EnableExtensions DisableDelayedExpansion
setlocal EnableDelayedExpansion
set "TANKORA_DROPPED=!cmdcmdline!"
set "fromExplorer=1"
if defined TANKORA_DROPPED if /i "!cmdcmdline:%~nx0=!"=="!cmdcmdline!" set "fromExplorer="
setlocal DisableDelayedExpansion
"%~dp0tankora-sim.exe" settings --dropped-on "%~nx0" --ini "%~1"
echo.
pause
if defined fromExplorer exit
