{ Walks a table in the order of one of its indexes with Free Pascal's TDbf (Debian fp-units-db)
  and prints the physical record number of each record, deleted ones included.
  Usage: tdbf_walk DIR TABLE INDEXFILE|- INDEXNAME
  With "-" the index is a tag of the table's production MDX, which TDbf opens with the table. }
program tdbf_walk;
{$mode objfpc}{$H+}
uses SysUtils, Classes, DB, dbf;
var
  T: TDbf;
begin
  T := TDbf.Create(nil);
  try
    T.FilePathFull := IncludeTrailingPathDelimiter(ParamStr(1));
    T.TableName := ParamStr(2);
    T.ReadOnly := True;
    T.ShowDeleted := True;
    T.Open;
    if ParamStr(3) <> '-' then T.OpenIndexFile(ParamStr(3));
    T.IndexName := ParamStr(4);
    T.First;
    while not T.EOF do begin
      WriteLn(T.PhysicalRecNo);
      T.Next;
    end;
    T.Close;
  finally
    T.Free;
  end;
end.
