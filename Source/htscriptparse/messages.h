// The fixed messages of the script engine. Compile-time messages get
// " at line %d" (1-based) from the tokenizer's error routine; run-time ones
// get " at line %d %s" (0-based line, then the script call stack) from the
// engine's run-time error routine.
#pragma once

namespace ht {

// Tokenizer.
inline constexpr char16_t SUnexpectedSymbol[] = u"Unexpected symbol %s";
// Takes the rejected number. The range is fixed text; 65535 is the largest value a 16-bit
// character can hold, so 65536 is the first one outside it.
inline constexpr char16_t SCharIndexOutOfRange[] = u"Char index (%d) out of range (#0..#65535)";
inline constexpr char16_t SUnterminatedString[] = u"Unterminated string";
inline constexpr char16_t SWrongCommentStart[] = u"Wrong comment start";
// Nesting of inline if/case and function literals beyond the parser's depth.
inline constexpr char16_t SStackOverflow[] = u"Stack overflow";

// Program structure and declarations.
inline constexpr char16_t SUnexpectedToken[] = u"Unexpected token %s";
// The quotes are already in the text, so the argument is the bare token: passing else gives end
// expected but 'else' found.
inline constexpr char16_t SEndExpected[] = u"end expected but '%s' found";
inline constexpr char16_t SUnitNotFound[] = u"Unit %s not found";
inline constexpr char16_t STextAfterEnd[] = u"Text after final end - ignored";
inline constexpr char16_t SConstNameExpected[] = u"const name expected";
// Names two accepted tokens; SEqExpected and SColonExpected are the forms for a single one.
inline constexpr char16_t SEqOrColonExpected[] = u"= or : expected";
inline constexpr char16_t SEqExpected[] = u"= expected";
// Takes no argument. SSemicolonExpectedFound is the variant that also shows the token met instead,
// and it needs one.
inline constexpr char16_t SSemicolonExpected[] = u"; expected";
inline constexpr char16_t SVariableAlreadyDeclared[] = u"Variable %s already declared";
inline constexpr char16_t SVariableExpected[] = u"Variable expected";
inline constexpr char16_t SVariableNameExpected[] = u"Variable name expected";
inline constexpr char16_t SColonExpected[] = u": expected";
inline constexpr char16_t SOfExpected[] = u"of expected";
inline constexpr char16_t SClassNotFound[] = u"Class %s not found";
inline constexpr char16_t SNotAValueToken[] = u"Not a value token";
inline constexpr char16_t SFunctionNameExpected[] = u"Function name expected";
// The blank at the end is part of the text, so anything that compares or splits the finished
// message has to allow for it.
inline constexpr char16_t SDuplicateFunction[] = u"Duplicate function declaration: %s ";
inline constexpr char16_t SSemicolonExpectedFound[] = u"; expected but %s found";
// Means the round bracket; the square one has its own text, SCloseSquareExpected.
inline constexpr char16_t SCloseBracketExpected[] = u") expected";
inline constexpr char16_t SParameterNameExpected[] = u"Parameter name expected";
inline constexpr char16_t STooManyParameters[] = u"Too many parameters";
// The comma is quoted so that it stands out as a symbol and does not read as punctuation.
inline constexpr char16_t SCommaExpected[] = u"',' expected";
inline constexpr char16_t STypeNameExpected[] = u"Type name expected";
inline constexpr char16_t SDefaultValueExpected[] = u"Default value expected";
inline constexpr char16_t SSemicolonOrBracketExpected[] = u"; or ) expected";
inline constexpr char16_t SSemicolonOrColonExpected[] = u"; or : expected";
inline constexpr char16_t SResultTypeExpected[] = u"Function result type expected";
inline constexpr char16_t SBeginOrExternalExpected[] = u"begin or external expected";
inline constexpr char16_t SDllNameExpected[] = u"DLL name expected";
// The quoted word is fixed text and not a placeholder, so no argument is passed.
inline constexpr char16_t SNameExpected[] = u"'name' expected";
inline constexpr char16_t SDllFunctionNameExpected[] = u"DLL function name expected";
// The quotes around the name are in the text, unlike in SVariableAlreadyDeclared, so the caller
// passes the bare name in both cases.
inline constexpr char16_t SVariableNotDeclared[] = u"Variable '%s' not declared";

// Engine facade.
inline constexpr char16_t SFunctionNotFound[] = u"Function %s not found";
inline constexpr char16_t SScriptNotParsed[] = u"Script is not parsed";
inline constexpr char16_t SScriptPaused[] = u"Script is paused and cannot be destroyed";
// Takes a class name. SNoEnumeratorSimple is the counterpart for values that are not objects and
// takes a type name.
inline constexpr char16_t SNoEnumerator[] = u"No enumerator found for class %s";
// Function name first, then the reason. Both placeholders are strings, so swapping them would
// compile and only show in the message.
inline constexpr char16_t SErrorRegisteringFunction[] = u"Error registering function %s: %s";

// Values and variables.
inline constexpr char16_t SObjectInstanceExpected[] = u"Object instance expected";
inline constexpr char16_t SObjectIsNul[] = u"Object is nul";
// The form to use when a name is at hand; SObjectIsNul carries no placeholder.
inline constexpr char16_t SObjectIsNull[] = u"Object %s is null";
inline constexpr char16_t SObjectFreed[] = u"Object has been freed";
inline constexpr char16_t SNotObjectType[] = u"Variant is not of object type";
inline constexpr char16_t SVariableIndexOutOfBound[] = u"Variable index out of bound";

// Expressions.
inline constexpr char16_t SOperationExpected[] = u"Operation expected but %s found";
inline constexpr char16_t SExpressionExpected[] = u"Expression expected";
inline constexpr char16_t SUnknownOperation[] = u"Unknown Operation %s";
inline constexpr char16_t SInvalidStackItem[] = u"Invalid item in expression stack";
inline constexpr char16_t SMultidimensionArrays[] = u"Multidimension arrays are not supported";
inline constexpr char16_t SCloseSquareExpected[] = u"] expected";
// Arguments are the name, the expected count and the found count, in that order: Max with three
// arguments reads Expected 2 found 3. SParamCountMismatch has only the name, which suits the magic
// routines, where an open argument list has no single expected number.
inline constexpr char16_t SParamCountMismatchFound[] =
    u"Parameter count mismatch for function %s. Expected %d found %d";
inline constexpr char16_t SItemIndexOutOfRange[] = u"Item index out of range";
inline constexpr char16_t SMethodNameExpected[] = u"Method name expected";
inline constexpr char16_t SIncorrectConstType[] = u"Incorrect const type";
inline constexpr char16_t SParserNotAssigned[] = u"Parser not created or assigned to expression";
inline constexpr char16_t SErrorInExpression[] = u"Error in expression";
inline constexpr char16_t SVariableNotInitialized[] = u"Variable %s is not initialized";
// Kept apart from SStackOverflow, which reports nesting that is too deep for the parser.
inline constexpr char16_t SExpressionStackOverflow[] = u"Expression stack overflow";
inline constexpr char16_t SAdditionStringInteger[] =
    u"Addition is not applicable to string and integer";
inline constexpr char16_t SAdditionObjects[] = u"Addition is not applicable to objects";
// The method comes first and the class second.
inline constexpr char16_t SMethodNotFoundInClass[] = u"Method %s not found in class %s";
// Property name, expected type, actual type. All three are strings, so only the order of the
// arguments keeps expected and got from being exchanged. SIncompatibleMethodParam uses the same
// order.
inline constexpr char16_t SIncompatiblePropertyIndex[] =
    u"Incompatible property %s index type, expected %s got %s";
inline constexpr char16_t SIncompatibleMethodParam[] =
    u"Incompatible method %s parameter type, expected %s got %s";
inline constexpr char16_t SNoOrdinalHelper[] = u"No ordinal helper for type %s";
// Starts like SObjectInstanceExpected but adds the method name, so it has to go through a
// formatting routine.
inline constexpr char16_t SObjectInstanceExpectedMethod[] = u"Object instance expected. Method: %s";

// Assignment.
inline constexpr char16_t SVariableOrPropertyExpected[] = u"Variable or property expected";
inline constexpr char16_t SArrayIndexExpected[] = u"Array index expected";
inline constexpr char16_t SStringIndexExpected[] = u"String index expected";
// One text for two conditions, so the message alone does not tell a missing property from one that
// cannot be written.
inline constexpr char16_t SPropertyNotFound[] = u"Property '%s' not found or is read-only";
inline constexpr char16_t SEventNotSupported[] = u"Event type %s is not supported";
inline constexpr char16_t SNoDefaultProperty[] = u"Class %s has no default property";
// The inner quotes are escaped and appear in the message; there is no placeholder.
inline constexpr char16_t SSetOfExpected[] = u"\"Set of\" value expected";
inline constexpr char16_t SRangeCheckError[] = u"Range check error";

// Functions.
inline constexpr char16_t SParamCountMismatch[] = u"Parameter count mismatch for function %s";
inline constexpr char16_t SCantLoadLibrary[] = u"Can't load library '%s'";
// Function name first, module second. SCantLoadLibrary covers the earlier failure, in which there
// is no module to search.
inline constexpr char16_t SFunctionNotInModule[] = u"Function '%s' not found in module '%s'";
inline constexpr char16_t SIncorrectExternalParam[] = u"Incorrect external function parameter type";

// Statements.
inline constexpr char16_t SThenExpected[] = u"then expected";
inline constexpr char16_t SElseExpected[] = u"else expected";
// The two type names appear in the order in which they are passed.
inline constexpr char16_t SIncompatibleTypes[] = u"Incompatible types: %s and %s";
inline constexpr char16_t SToExpected[] = u"to expected";
inline constexpr char16_t SAssignExpected[] = u":= expected.";
inline constexpr char16_t SDoExpected[] = u"do expected";
inline constexpr char16_t SUntilExpected[] = u"until expected";
inline constexpr char16_t SExceptOrFinallyExpected[] = u"except of finally expected";
inline constexpr char16_t SFlowControlExpected[] = u"break/continue/exit expected";
// Shared by both keywords, so the text does not say which of them was met.
inline constexpr char16_t SBreakOutsideLoop[] = u"BREAK/CONTINUE should be used inside loop only";
inline constexpr char16_t SNoResultVariable[] = u"No Result variable found for exit()";
inline constexpr char16_t SNoEnumeratorSimple[] = u"No enumerator found for simple type %s";

// Library.
inline constexpr char16_t SParameterTypeNotSupported[] = u"Parameter type is not supported";
inline constexpr char16_t SHelperParameterTypeNotSupported[] = u"Helper parameter type is not supported";
// Three strings in order: the type at hand, the type wanted, and the routine being called.
inline constexpr char16_t SCannotCastWhenCalling[] = u"Cannot cast %s to %s when calling %s";
inline constexpr char16_t SArrayTypeNotSupported[] = u"Array type %s not supported";
inline constexpr char16_t SNoTypeInfoForHelper[] = u"No type info for helper";
inline constexpr char16_t SObjectCannotBeFreed[] = u"Object %s cannot be freed";
inline constexpr char16_t SConstantAlreadyRegistered[] = u"Constant %s already registered";
// Raised by JQuery when it is called with one argument and no variable named document can be
// found.
inline constexpr char16_t SJQueryOutsideDocument[] = u"JQuery $() function is available only inside HTML document";
// This text and the next four go through NeedVariable, which takes a finished message, so each
// routine has its own wording instead of a shared one with a placeholder.
inline constexpr char16_t SVariableRequiredDelete[] = u"Variable required for Delete procedure";
// Refers to the second argument of Insert, the target text; the source may be any expression.
inline constexpr char16_t SVariableRequiredInsert[] = u"Variable required for Insert procedure";
inline constexpr char16_t SVariableRequiredInc[] = u"Variable required for Inc procedure";
inline constexpr char16_t SVariableRequiredDec[] = u"Variable required for Dec procedure";
// Raised before the object is looked at, so a temporary argument is refused even if it holds Null.
inline constexpr char16_t SVariableRequiredFreeAndNil[] = u"Variable required for FreeAndNil procedure";
// Raised by SetLength once both the array and the string cases have been ruled out by the value
// and the declared type.
inline constexpr char16_t SSetLengthStringOrArray[] = u"SetLength works for string or array variables only";

// Console, timers and asynchronous calls.
inline constexpr char16_t SScriptAssertionFailed[] = u"Assertion failed: ";
// Ends in a placeholder for the cause, so it must be formatted before it is shown;
// SScriptAssertionFailed has none, and its detail has to be appended.
inline constexpr char16_t SThreadCreationError[] = u"Thread creation error: %s";

}  // namespace ht
