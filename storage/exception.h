#pragma once
// Input/output, space and bad-record errors of the object database, thrown
// after they were reported; the function interface catches them at every entry.
class dbException {
public:
    dbException(int code, const char* message) : code(code), message(message) {}
    int getErrCode() const { return code; }
    const char* getMsg() const { return message; }
private:
    int code;
    const char* message; // a constant text
};
