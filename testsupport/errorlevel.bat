@echo off
rem Usage: errorlevel.bat PROGRAM [ARGUMENT...]
rem Runs the program, then reports its exit code as a batch file sees it:
rem IF ERRORLEVEL 1 holds for every code of 1 and above, and the code itself.
%*
if errorlevel 1 (echo IF ERRORLEVEL 1: failure) else (echo IF ERRORLEVEL 1: success)
echo ERRORLEVEL=%ERRORLEVEL%
