/* Built for the other ABI than the build's (-m32 beside x86-64, -m64
 * beside i386): a shared object that this build's qeltcp cannot load,
 * standing for the plug-in of the other ABI. Only its ELF header matters. */
int caProIfTcpInit(void) { return 0; }
